#include "data_folder_state.h"

namespace tavrel {

const di::NotifierProvider<UnwritableDataFolder>
    unwritableDataFolderProvider("unwritableDataFolderProvider",
                                 [](di::Ref&) { return std::make_shared<UnwritableDataFolder>(); });

} // namespace tavrel
