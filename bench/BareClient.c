/* The bare client's round trip and parse (BareClient.h). */
#include "BareClient.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

/* Sends command and reads up to its prompt; returns the reply's length, or -1. */
int bare_exchange(int fd, const char* command, char* reply, int size) {
    char line[64];
    const int n = snprintf(line, sizeof line, "%s\r", command);
    if (write(fd, line, (size_t)n) != n)
        return -1;
    int got = 0;
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0)
            return -1;
        const ssize_t r = read(fd, reply + got, (size_t)(size - 1 - got));
        if (r <= 0) {
            if (r < 0 && errno == EAGAIN)
                continue;
            return -1;
        }
        got += (int)r;
        reply[got] = '\0';
        if (memchr(reply, '>', (size_t)got) != NULL)
            return got;
        if (got >= size - 1)
            return -1;
    }
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/* The engine speed of a reply "7E8 04 41 0C 11 B9" (with or without the
 * header), in rpm; -1 when no line carries it. */
double bare_parse_rpm(const char* reply) {
    const char* line = reply;
    while (*line != '\0' && *line != '>') {
        const char* end = line;
        while (*end != '\0' && *end != '\r' && *end != '\n' && *end != '>') ++end;
        int bytes[16];
        int count = 0;
        const char* c = line;
        /* An 11-bit CAN header is three digits; the bytes follow it. */
        if (end - line > 4 && line[3] == ' ' && hex_digit(line[0]) >= 0 && hex_digit(line[1]) >= 0 &&
            hex_digit(line[2]) >= 0)
            c = line + 4;
        while (c + 1 < end && count < 16) {
            if (*c == ' ') {
                ++c;
                continue;
            }
            const int hi = hex_digit(c[0]);
            const int lo = hex_digit(c[1]);
            if (hi < 0 || lo < 0)
                break;
            bytes[count++] = hi * 16 + lo;
            c += 2;
        }
        /* With a header the PCI byte comes first. */
        const int at = (c != line && count > 0 && bytes[0] <= 7) ? 1 : 0;
        if (count >= at + 4 && bytes[at] == 0x41 && bytes[at + 1] == 0x0C)
            return (bytes[at + 2] * 256 + bytes[at + 3]) / 4.0;
        line = *end == '\0' || *end == '>' ? end : end + 1;
    }
    return -1;
}

int bare_open(const char* port) {
    const int fd = open(port, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct termios raw;
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    cfsetspeed(&raw, B38400);
    tcsetattr(fd, TCSANOW, &raw);
    return fd;
}

int bare_set_up(int fd) {
    char reply[4096];
    const char* setup[] = {"ATZ", "ATE0", "ATL0", "ATSP0", "0100", "ATH1"};
    for (size_t i = 0; i < sizeof setup / sizeof setup[0]; ++i)
        if (bare_exchange(fd, setup[i], reply, sizeof reply) < 0)
            return -1;
    return 0;
}
