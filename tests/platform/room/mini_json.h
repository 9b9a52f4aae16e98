// Just enough JSON to read the rooms' test vectors: objects, arrays, strings with \" and \\,
// integers and booleans.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Recursive descent turns the text into a tree of Json values, each filling the one member that
// fits what was read. Parse starts Value at offset 0, and the helpers share that offset by
// reference, each leaving it just past what it consumed. No member records the kind, so a caller
// must know which to read: Text of a number is simply empty.
struct Json {
    std::string Text;
    std::int64_t Number = 0;
    bool Boolean = false;
    std::vector<Json> Items;
    std::map<std::string, Json> Fields;

    // Throws on an absent name, where the map's own operator[] would insert an empty value, so a
    // misspelt field can't pass as blank.
    const Json& operator[](const std::string& name) const {
        const auto it = Fields.find(name);
        if (it == Fields.end()) throw std::runtime_error("no field " + name);
        return it->second;
    }

    static Json Parse(std::string_view text) {
        std::size_t at = 0;
        return Value(text, at);
    }

  private:
    static void Space(std::string_view t, std::size_t& at) {
        while (at < t.size() && std::string_view(" \n\r\t").find(t[at]) != std::string_view::npos)
            ++at;
    }
    static void Expect(std::string_view t, std::size_t& at, char c) {
        Space(t, at);
        if (at >= t.size() || t[at] != c) throw std::runtime_error(std::string("expected ") + c);
        ++at;
    }
    static std::string String(std::string_view t, std::size_t& at) {
        Expect(t, at, '"');
        std::string out;
        while (at < t.size() && t[at] != '"') {
            // Steps over the backslash and keeps the next character as it stands: \" gives a
            // quote, but \n would give the letter n.
            if (t[at] == '\\') ++at;
            out.push_back(t[at++]);
        }
        ++at;
        return out;
    }
    static Json Value(std::string_view t, std::size_t& at) {
        Space(t, at);
        Json v;
        if (t[at] == '{') {
            ++at;
            Space(t, at);
            while (t[at] != '}') {
                std::string name = String(t, at);
                Expect(t, at, ':');
                // A name that occurs twice keeps its last value.
                v.Fields[name] = Value(t, at);
                Space(t, at);
                if (t[at] == ',') ++at;
                Space(t, at);
            }
            ++at;
        } else if (t[at] == '[') {
            ++at;
            Space(t, at);
            while (t[at] != ']') {
                v.Items.push_back(Value(t, at));
                Space(t, at);
                if (t[at] == ',') ++at;
                Space(t, at);
            }
            ++at;
        } else if (t[at] == '"') {
            v.Text = String(t, at);
        } else if (t.substr(at, 4) == "true" || t.substr(at, 5) == "false") {
            // The first letter settles which word it is, and so whether to skip 4 or 5 characters.
            v.Boolean = t[at] == 't';
            at += v.Boolean ? 4 : 5;
        } else {
            std::size_t end = at;
            while (end < t.size() && (t[end] == '-' || (t[end] >= '0' && t[end] <= '9'))) ++end;
            // With no digit here, as for null, stoll throws std::invalid_argument.
            v.Number = std::stoll(std::string(t.substr(at, end - at)));
            at = end;
        }
        return v;
    }
};
