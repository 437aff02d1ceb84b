// The exported entry of libPellocart.so.

#include "CacheIndexReader.h"

#include <string>

// Looks Url up in the browser cache index file IndexFile. The result is the cache folder's name, a line feed and the
// entry's text, or "" when there is no match. The text belongs to the library and stays valid until the same thread
// calls again or the library is unloaded; the caller copies it and never frees it.
extern "C" __attribute__((visibility("default"))) const char *FindURLCache(const char *IndexFile, const char *Url)
{
    static thread_local std::string result;
    try {
        result = pellocart::FindUrlCacheEntry(IndexFile, Url);
    } catch (...) {
        // Nothing may cross the C boundary; a file too large to hold in memory is as good as no match.
        result.clear();
    }
    return result.empty() ? "" : result.c_str();
}
