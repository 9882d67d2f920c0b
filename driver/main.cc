#include "driver/command_line.h"
#include "driver/run_driver.h"

int main(int argc, char** argv) {
  if (const auto status = corrsum::answerCommandLine(argc, argv)) return *status;
  corrsum::runProgram();
}
