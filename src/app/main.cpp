/*
 * Hands the process's arguments to app::main and returns its exit status unchanged.
 */
#include "app/Main.h"

int main(int argc, char** argv) {
    return app::main(argc, argv);
}
