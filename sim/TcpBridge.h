// The simulator as a Wi-Fi adapter: a TCP port whose client talks to the chip on the pty, as the
// common Wi-Fi ELM327s take one client on port 35000 and pass its bytes to the chip's UART. Each
// connection opens the pty's slave side (so the chip sees a client come and go, as with a serial
// port), and bytes go both ways unchanged. When the device goes away (the disappear fault), the
// connection is closed: the client sees the adapter end it mid-reply.
#pragma once

#include <memory>
#include <string>

namespace elmsim {

class TcpBridge {
  public:
    // slavePath: the simulator's pty; baud: the speed the slave is set to (for --strict-baud).
    TcpBridge(std::string slavePath, int baud);
    ~TcpBridge();  // stops, closes the connection and the listening socket
    TcpBridge(const TcpBridge&) = delete;
    TcpBridge& operator=(const TcpBridge&) = delete;

    // Listens on host:port (port 0: one the system picks) and starts the worker.
    bool start(const std::string& host, int port, std::string* error = nullptr);
    void stop();
    int port() const;  // the port listened on, after start()

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "HOST:PORT", ":PORT" or "PORT" (host 127.0.0.1) taken apart; false for anything else.
bool parseListenAddress(const std::string& text, std::string& host, int& port);

}  // namespace elmsim
