// bgkestrel: the program's entry point.
#include "bgkestrel/commands.h"
#include "common/os_text.h"

int main(int argc, char** argv) {
  common::binary_standard_streams();
  common::Utf8Args args(argc, argv);
  return bgkestrel::run(args.argc(), args.argv());
}
