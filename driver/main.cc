#include "driver/run_driver.h"
#include "textio/file_connection.h"

int main() {
  corrsum::reserveStandardDescriptors();
  corrsum::runProgram();
}
