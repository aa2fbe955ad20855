// The engine's side of the helper's control protocol: the helper's answer line, read into
// success or the reason the command failed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "standins/libcore/src/helper_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::string where = "helper on 127.0.0.1:18020";
    const std::string problem = libcore::helperAnswerProblem(line, "tunStart", where);
    if (!problem.empty() && !problem.starts_with(where)) std::abort();
    return 0;
}
