// bgkestrel: the program's entry point.
#include "bgkestrel/commands.h"

int main(int argc, char** argv) { return bgkestrel::run(argc, argv); }
