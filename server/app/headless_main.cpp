// quilla_server_headless: the server for a computer by the speakers without a desktop. The
// same runtime as quilla_server, with the operator console on standard input and no
// window library at all.

#include "quilla/version.h"
#include "server/app/server_program.h"

int main(int argc, char** argv) {
  int exit_code = 0;
  const auto options = quilla::server::ReadCommandLine(argc, argv, "quilla_server_headless",
                                                       quilla::kVersion, &exit_code);
  if (!options) return exit_code;
  return quilla::server::RunHeadless(*options);
}
