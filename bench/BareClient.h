/* A bare client of the simulator: the round trip over the pseudo-terminal and
 * the parse of the reply, nothing else. The yardstick of the exchange's own
 * cost (bench_bare_client, bench_exchange). */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the port in raw mode, without blocking; -1 on failure. */
int bare_open(const char* port);
/* Echo and line feeds off, headers on, as the companion sets an ELM327 up for
 * polling; -1 when a command got no answer. */
int bare_set_up(int fd);
/* Sends command and reads up to its prompt; returns the reply's length, or -1. */
int bare_exchange(int fd, const char* command, char* reply, int size);
/* The engine speed of a reply "7E8 04 41 0C 11 B9" (with or without the
 * header), in rpm; -1 when no line carries it. */
double bare_parse_rpm(const char* reply);

#ifdef __cplusplus
}
#endif
