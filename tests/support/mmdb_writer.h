#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

// Writes small MaxMind DB files (format 2.0) for tests: an IPv6 tree of 24-bit records with
// IPv4 under ::/96 (as MaxMind's own files put it), networks mapped to records of nested maps,
// strings and unsigned 32-bit numbers.
class MmdbWriter {
public:
    struct Value;
    using Map = std::map<std::string, Value>;
    using List = std::vector<Value>;
    struct Value {
        std::variant<std::string, uint32_t, Map, List> v;
        Value(const char* text) : v(std::string(text)) {}
        Value(std::string text) : v(std::move(text)) {}
        Value(uint32_t number) : v(number) {}
        Value(Map map) : v(std::move(map)) {}
        Value(List list) : v(std::move(list)) {}
    };

    // Every address of network/prefixLength (IPv4) gets record. Networks must not overlap.
    void addV4(uint32_t network, int prefixLength, const Map& record);
    QByteArray build(const std::string& databaseType, uint64_t buildEpoch) const;

private:
    struct Entry {
        uint32_t network;
        int prefixLength;
        Map record;
    };
    std::vector<Entry> entries_;
};
