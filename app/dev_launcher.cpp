// Starts the application logic without the desktop runner, with its default services.
#include "main.h"

int main(int argc, char** argv) {
    return korvane::korvaneMain(argc, argv);
}
