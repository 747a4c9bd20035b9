/*
 * Appends JSON text to one growing string as calls arrive. The caller must open and close
 * containers in matching order and write a key before each value inside an object. A stack of
 * flags, one per open container, records whether that container has had an element yet.
 * beforeValue checks that stack and the after-key flag to decide whether a comma goes first.
 */
#include "core/json_writer.h"

#include <charconv>

namespace kovalta::server {

// Example: beginObject, key a, value 1, key b writes {"a":1,"b": . The value after a key gets no
// comma and leaves the flag alone, because the key already used it.
void JsonWriter::beforeValue() {
    if (_afterKey) {
        _afterKey = false;
        return;
    }
    if (!_firstInContainer.empty()) {
        if (!_firstInContainer.back()) _out.push_back(',');
        _firstInContainer.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject() {
    beforeValue();
    _out.push_back('{');
    _firstInContainer.push_back(true);
    return *this;
}

// No beforeValue here, since a closing bracket never takes a comma.
JsonWriter& JsonWriter::endObject() {
    _out.push_back('}');
    _firstInContainer.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    beforeValue();
    _out.push_back('[');
    _firstInContainer.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    _out.push_back(']');
    _firstInContainer.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    _out.push_back('"');
    _out.append(name);
    _out.append("\":");
    _afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(const QString& text) {
    beforeValue();
    const QByteArray utf8 = text.toUtf8();
    _out.reserve(_out.size() + static_cast<size_t>(utf8.size()) + 2);
    _out.push_back('"');
    for (const char c : utf8) {
        switch (c) {
        case '"': _out.append("\\\""); break;
        case '\\': _out.append("\\\\"); break;
        case '\n': _out.append("\\n"); break;
        case '\r': _out.append("\\r"); break;
        case '\t': _out.append("\\t"); break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                _out.append("\\u00");
                _out.push_back(hex[(c >> 4) & 0xF]);
                _out.push_back(hex[c & 0xF]);
            } else {
                _out.push_back(c);
            }
        }
    }
    _out.push_back('"');
    return *this;
}

JsonWriter& JsonWriter::value(const std::optional<QString>& text) { return text ? value(*text) : value(nullptr); }

JsonWriter& JsonWriter::value(double number) {
    beforeValue();
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);  // shortest exact form
    _out.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    beforeValue();
    _out.append(flag ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::value(std::nullptr_t) {
    beforeValue();
    _out.append("null");
    return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
    beforeValue();
    _out.append(json);
    return *this;
}

}  // namespace kovalta::server
