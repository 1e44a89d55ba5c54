#pragma once
// Spans of a unique key that the data server said hold no row, kept while an outermost frame
// holds the frame lock (no other station writes meanwhile): an add inside one cannot clash on
// that key, so it need not wait for the server's answer (PostgresBackend::insert).
//
// They come from the look for the highest text of a key's field (Backend::highestText, how a
// stamp is moved past the stamps taken): among the rows holding the key's earlier parts' values,
// no text of that length lies above the highest found, up to the look's upper bound (none at all
// in the bounds when none was found). A stamp taken from there is free. A span goes when this
// connection writes the file (an add may take it, a change may move a row into it) and when the
// frame ends.

#include <string>
#include <vector>

#include "dictionary/file_def.h"

namespace tova::store {

class FreeKeySpans {
public:
    // Learns from a look (highestText) on key `key` of `file`: the rows whose key parts before
    // the part of `field` hold `prefix` (the values in the server's text form) have no text of
    // `low`'s length from `low` to `high` above `highest` (none at all when `highest` is empty).
    void learn(const dict::FileDef& file, int key, int field, std::vector<std::string> prefix, const std::string& low,
               const std::string& high, const std::string& highest);
    // Whether key `key` of a row holding `values` (each key part's value, in the server's text
    // form, in the key's order) lies in a span known free.
    bool free(const dict::FileDef& file, int key, const std::vector<std::string>& values) const;

    void drop(const dict::FileDef& file);
    void dropAll() { spans_.clear(); }

private:
    struct Span {
        const dict::FileDef* file;
        int key;
        std::size_t part;                  // the key part of the field looked at
        std::vector<std::string> prefix;   // the values of the parts before it
        std::string from;                  // free texts lie above `from` (at or above when `inclusive`)
        bool inclusive;
        std::string to;                    // ... and at or below `to`, all of `from`'s length
    };
    std::vector<Span> spans_;
};

}  // namespace tova::store
