/* The yardstick of the exchange's own cost: a bare client that asks the
 * simulator for engine speed over its pseudo-terminal as fast as it answers,
 * with nothing but the kernel's round trip and the parse of each reply
 * (headers, hex bytes, the value). No threads, no log, no Qt.
 *
 *   bench_bare_client PORT [SECONDS] [REQUEST]
 *
 * The chip is set up as the companion sets it up for polling (echo and line
 * feeds off, headers on), then REQUEST (default "010C1", what `watch 0C` asks
 * an ELM327 with one ECU that answers) goes out again and again. Prints the
 * queries a second, the process's CPU time per query (user and system, from
 * the kernel) and the last value read. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "BareClient.h"

static double seconds_now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static double cpu_seconds(void) {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s PORT [SECONDS] [REQUEST]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 2 ? atof(argv[2]) : 3.0;
    const char* request = argc > 3 ? argv[3] : "010C1";
    const int fd = bare_open(argv[1]);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    if (bare_set_up(fd) < 0) {
        fprintf(stderr, "no answer to the set-up\n");
        return 1;
    }
    char reply[4096];
    /* A fifth of the time to settle, then the measured span. */
    const double warm_until = seconds_now() + seconds / 5;
    while (seconds_now() < warm_until) bare_exchange(fd, request, reply, sizeof reply);
    const double start = seconds_now();
    const double cpu_start = cpu_seconds();
    long queries = 0;
    double rpm = -1;
    double now = start;
    while (now - start < seconds) {
        if (bare_exchange(fd, request, reply, sizeof reply) < 0) {
            fprintf(stderr, "no answer to %s\n", request);
            return 1;
        }
        rpm = bare_parse_rpm(reply);
        ++queries;
        if ((queries & 63) == 0)
            now = seconds_now();
    }
    now = seconds_now();
    const double cpu = cpu_seconds() - cpu_start;
    printf("queries %ld seconds %.3f cpu %.4f queries_per_s %.1f cpu_us_per_query %.2f rpm %.0f\n", queries,
           now - start, cpu, (double)queries / (now - start), 1e6 * cpu / (double)queries, rpm);
    close(fd);
    return rpm < 0;
}
