// vts-floor-server.exe PORT
//
// The least an HTTP server can do with Winsock: one thread per connection, blocking calls, one
// fixed answer per request. The benchmark measures the program's server against it under Wine
// (the floor), so what Wine itself costs is not counted against the program.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

const char ANSWER_BODY[] = "{\"version\":\"0.4.3\",\"app\":\"vantrisupport\"}";

// The announced body length, or 0 without one (header names in any case).
std::size_t content_length(const std::string& head) {
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    at += 2;
    if (head.size() - at >= 15 && _strnicmp(head.c_str() + at, "Content-Length:", 15) == 0) {
      return std::strtoull(head.c_str() + at + 15, nullptr, 10);
    }
  }
  return 0;
}

void serve(SOCKET s) {
  const std::string answer = std::string("HTTP/1.1 200 OK\r\n") +
                             "Content-Type: application/json; charset=utf-8\r\n" +
                             "Content-Length: " + std::to_string(sizeof ANSWER_BODY - 1) +
                             "\r\n\r\n" + ANSWER_BODY;
  std::string input;
  char piece[65536];
  while (true) {
    std::size_t end;
    while ((end = input.find("\r\n\r\n")) == std::string::npos) {
      const int n = recv(s, piece, sizeof piece, 0);
      if (n <= 0) {
        closesocket(s);
        return;
      }
      input.append(piece, n);
    }
    const std::size_t total = end + 4 + content_length(input.substr(0, end + 2));
    while (input.size() < total) {
      const int n = recv(s, piece, sizeof piece, 0);
      if (n <= 0) {
        closesocket(s);
        return;
      }
      input.append(piece, n);
    }
    input.erase(0, total);
    if (send(s, answer.data(), static_cast<int>(answer.size()), 0) <= 0) break;
  }
  closesocket(s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vts-floor-server PORT\n");
    return 2;
  }
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(std::atoi(argv[1])));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0) {
    std::fprintf(stderr, "cannot listen: %d\n", WSAGetLastError());
    return 1;
  }
  std::printf("listening\n");
  std::fflush(stdout);
  while (true) {
    SOCKET s = accept(listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) continue;
    BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    std::thread(serve, s).detach();
  }
}
