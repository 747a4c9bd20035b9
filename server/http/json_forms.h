/*
 * Declares one write overload per record type and two templates that build on them, so every
 * record type with a write overload can be turned into a JSON object or array text.
 */
#pragma once

#include <string>
#include <vector>

#include "core/json_writer.h"
#include "store/records.h"

namespace kovalta::server {

// The records as the client reads them, one place for each.
void write(JsonWriter& json, const UserRecord& user);
void write(JsonWriter& json, const CompanyRecord& company);
void write(JsonWriter& json, const TripRecord& trip);
void write(JsonWriter& json, const ExpenseRecord& expense);

// Each call uses a fresh writer, so the text holds exactly one object.
template <typename Record>
std::string jsonOf(const Record& record) {
    JsonWriter json;
    write(json, record);
    return json.take();
}

// An empty vector gives an empty JSON array.
template <typename Record>
std::string jsonListOf(const std::vector<Record>& records) {
    JsonWriter json;
    json.beginArray();
    for (const Record& record : records) write(json, record);
    json.endArray();
    return json.take();
}

}  // namespace kovalta::server
