// hs_log_reader: the log tracker on its own, for diagnosis.
#include <string>
#include <vector>

#include "common/os_text.h"
#include "hs_log_reader/reader_cli.h"

int main(int argc, char** argv) {
  common::binary_standard_streams();
  common::Utf8Args utf8(argc, argv);
  std::vector<std::string> args(utf8.argv() + 1, utf8.argv() + utf8.argc());
  return hs_log_reader::run_reader_cli(args);
}
