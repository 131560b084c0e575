// Built only by the layer test: a page must not see the window's headers.
#include "shell/Main.h"

int main() {
    return 0;
}
