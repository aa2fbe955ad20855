#pragma once

#include <QString>

namespace tavrel {

class PreferenceStore;

/// Keeps `text`, a stored value that could not be read, in the list of texts under `asideKey`
/// (newest last, at most `keep`; a text already there is not added twice), so that the next
/// write of its own key loses nothing. False when the store refused to keep it.
bool keepUnreadablePreferenceAside(PreferenceStore& store, const QString& asideKey, const QString& text, int keep = 3);

} // namespace tavrel
