#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovalta::server {

// Writes JSON text straight into a string: the lists the server answers are
// built this way, several times faster than through QJsonObject.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);  // plain ASCII names, written as they are

    JsonWriter& value(const QString& text);
    JsonWriter& value(const std::optional<QString>& text);  // null when absent
    JsonWriter& value(double number);
    JsonWriter& value(int number) { return value(static_cast<double>(number)); }
    JsonWriter& value(qint64 number) { return value(static_cast<double>(number)); }
    JsonWriter& value(bool flag);
    JsonWriter& value(std::nullptr_t);
    JsonWriter& value(const char*) = delete;  // would silently become a bool
    // Already encoded JSON, such as a stored answer.
    JsonWriter& raw(std::string_view json);

    template <typename T>
    JsonWriter& field(std::string_view name, const T& v) {
        key(name);
        return value(v);
    }

    const std::string& text() const { return _out; }
    std::string take() { return std::move(_out); }

private:
    void beforeValue();
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
    std::string _out;
    std::vector<bool> _firstInContainer;
    bool _afterKey = false;
};

}  // namespace kovalta::server
