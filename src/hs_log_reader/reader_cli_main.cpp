// hs_log_reader: the log tracker on its own, for diagnosis.
#include <string>
#include <vector>

#include "hs_log_reader/reader_cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return hs_log_reader::run_reader_cli(args);
}
