#include "ip_data/address_finder.h"

#include <array>

namespace {

enum : uint8_t { kDigit = 1, kHexLetter = 2, kColon = 4, kDot = 8, kWord = 16 };

constexpr std::array<uint8_t, 256> makeClasses() {
    std::array<uint8_t, 256> classes{};
    for (int c = '0'; c <= '9'; ++c)
        classes[size_t(c)] = kDigit | kWord;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[size_t(c)] = kWord | (c <= 'f' ? kHexLetter : 0);
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[size_t(c)] = kWord | (c <= 'F' ? kHexLetter : 0);
    classes[size_t('_')] = kWord;
    classes[size_t(':')] = kColon;
    classes[size_t('.')] = kDot;
    return classes;
}
constexpr std::array<uint8_t, 256> kClasses = makeClasses();

uint8_t classOf(char c) {
    return kClasses[uint8_t(c)];
}
bool isDigit(char c) {
    return classOf(c) & kDigit;
}
// A byte of an address's text run.
bool isRunByte(char c) {
    return classOf(c) & (kDigit | kHexLetter | kColon | kDot);
}

// The longest address text, "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255".
constexpr size_t kLongestAddress = 45;

// An IPv4 address starting at i: its length, or 0.
size_t ipv4At(std::string_view text, size_t i, uint32_t* address) {
    uint32_t value = 0;
    const size_t length = readIpv4(text, i, &value);
    if (length == 0)
        return 0;
    const size_t p = i + length;
    // No digit and no ".digit" continues it: 1.2.3.4.5 is a version, 1.2.3.4567 no address.
    if (p < text.size() && isDigit(text[p]))
        return 0;
    if (p + 1 < text.size() && text[p] == '.' && isDigit(text[p + 1]))
        return 0;
    *address = value;
    return p - i;
}

} // namespace

void findAddresses(std::string_view text, const std::function<void(const FoundAddress&)>& found) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        // Skip to the next digit or colon: most bytes of a log are neither.
        while (i < n && !(classOf(text[i]) & (kDigit | kColon)))
            ++i;
        if (i >= n)
            break;
        size_t start = i;
        while (start > 0 && isRunByte(text[start - 1]) && i - start < kLongestAddress + 8)
            --start;
        size_t end = i;
        int colons = 0;
        while (end < n && isRunByte(text[end])) {
            colons += text[end] == ':';
            ++end;
        }
        for (size_t k = start; k < i; ++k)
            colons += text[k] == ':';

        if (colons >= 2) {
            // Trailing dots and colons end a sentence or start a port, not the address.
            size_t tail = end;
            while (tail > start &&
                   (text[tail - 1] == '.' ||
                    (text[tail - 1] == ':' && tail - 1 > start && text[tail - 2] != ':')))
                --tail;
            const bool boundedLeft = start == 0 || !(classOf(text[start - 1]) & kWord);
            const bool boundedRight =
                tail >= n || !(classOf(text[tail]) & kWord) || tail < end; // cut at a dot or colon
            if (boundedLeft && boundedRight && tail - start <= kLongestAddress) {
                const std::string_view word = text.substr(start, tail - start);
                // "::" alone is an operator or a separator in running text.
                const auto address = word == "::" ? std::nullopt : parseIpAddress(word);
                if (address && address->v6) {
                    found({start, word.size(), *address});
                    i = end;
                    continue;
                }
            }
        }
        // IPv4 addresses inside the run, each starting where no digit or ".digit" is before.
        for (size_t k = i; k < end;) {
            const bool startable = isDigit(text[k]) && (k == 0 || !isDigit(text[k - 1])) &&
                                   !(k >= 2 && text[k - 1] == '.' && isDigit(text[k - 2]));
            uint32_t address = 0;
            const size_t length = startable ? ipv4At(text, k, &address) : 0;
            if (length) {
                found({k, length, IpAddress::fromV4(address)});
                k += length;
            } else {
                ++k;
            }
        }
        i = end;
    }
}

size_t safeCut(std::string_view block, size_t known) {
    for (size_t cut = block.size(); cut > known; --cut)
        if (!isRunByte(block[cut - 1]) && !(classOf(block[cut - 1]) & kWord))
            return cut;
    return 0;
}
