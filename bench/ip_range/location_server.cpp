// A small keep-alive HTTP/1.1 server on 127.0.0.1 that answers every GET with a short GBK
// location page naming the address asked for, each answer DELAY_MS milliseconds after its
// request arrived (a real service's round trip; 0 by default). It prints its port on the
// first line of its output and serves until its input is closed. One thread per connection,
// so the program under measurement and its baseline meet the same server.
//   bench_ip_location_server [DELAY_MS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// 22 spaces, "地理位置：" in GBK.
const std::string kMarker = std::string(22, ' ') + "\xb5\xd8\xc0\xed\xce\xbb\xd6\xc3\xa3\xba";

std::string pageFor(const std::string& target) {
    std::string ip;
    const auto from = target.find("ip=");
    if (from != std::string::npos) {
        const auto end = target.find('&', from);
        ip = target.substr(from + 3, end == std::string::npos ? std::string::npos : end - from - 3);
    }
    const std::string body = "<html>\r\n<tr>\r\n" + kMarker + "loc-" + ip + "</td>\r\n</html>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

bool sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

void serve(int fd, int delayMs) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string buffer;
    char chunk[8192];
    for (;;) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        buffer.append(chunk, size_t(n));
        std::string replies;
        for (;;) {
            const auto end = buffer.find("\r\n\r\n");
            if (end == std::string::npos)
                break;
            const auto lineEnd = buffer.find("\r\n");
            const std::string line = buffer.substr(0, lineEnd);
            buffer.erase(0, end + 4);
            const auto a = line.find(' ');
            const auto b = line.find(' ', a + 1);
            if (delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            replies +=
                pageFor(a == std::string::npos ? std::string() : line.substr(a + 1, b - a - 1));
        }
        if (!replies.empty() && !sendAll(fd, replies))
            break;
    }
    close(fd);
}

} // namespace

int main(int argc, char** argv) {
    const int delayMs = argc > 1 ? std::atoi(argv[1]) : 0;
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 64) != 0) {
        std::perror("location_server");
        return 1;
    }
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    // Ends the process when whoever started it closes our input.
    std::thread([] {
        char c;
        while (read(0, &c, 1) > 0) {
        }
        _exit(0);
    }).detach();

    for (;;) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd >= 0)
            std::thread(serve, fd, delayMs).detach();
    }
}
