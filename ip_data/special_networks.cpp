#include "ip_data/special_networks.h"

namespace {

// Wider networks first where one holds another; the narrower wins, as among corrections.
constexpr std::string_view kTable = "0.0.0.0/8\t保留地址\n"
                                    "0.0.0.0/32\t未指定地址\n"
                                    "10.0.0.0/8\t局域网\n"
                                    "100.64.0.0/10\t局域网\n" // shared by carriers' NAT
                                    "127.0.0.0/8\t本机地址\n"
                                    "169.254.0.0/16\t链路本地\n"
                                    "172.16.0.0/12\t局域网\n"
                                    "192.0.0.0/24\t保留地址\n"
                                    "192.0.2.0/24\t文档示例\n"
                                    "192.88.99.0/24\t保留地址\n"
                                    "192.168.0.0/16\t局域网\n"
                                    "198.18.0.0/15\t保留地址\n" // benchmarking
                                    "198.51.100.0/24\t文档示例\n"
                                    "203.0.113.0/24\t文档示例\n"
                                    "224.0.0.0/4\t组播\n"
                                    "240.0.0.0/4\t保留地址\n"
                                    "255.255.255.255/32\t广播地址\n"
                                    // ::/96 stops short of ::ffff:0:0/96, where IPv4 lives.
                                    "::/96\t保留地址\n"
                                    "::/128\t未指定地址\n"
                                    "::1/128\t本机地址\n"
                                    "100::/64\t保留地址\n" // discard only
                                    "2001::/23\t保留地址\n"
                                    "2001:db8::/32\t文档示例\n"
                                    "3fff::/20\t文档示例\n"
                                    "fc00::/7\t局域网\n"
                                    "fe80::/10\t链路本地\n"
                                    "ff00::/8\t组播\n";

} // namespace

IpCorrections::Match findSpecialNetwork(const IpAddress& address) {
    // Built once from the constant table and never changed: safe to share between threads.
    static const IpCorrections table = IpCorrections::parse(kTable);
    return table.find(address);
}
