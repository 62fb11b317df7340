// The program's test binaries: the shared QApplication, with the names the program's
// settings live under.
#define NIVORA_TEST_ORGANIZATION "Veltrana"
#define NIVORA_TEST_APPLICATION "SorvexTests"
#include "../../Support/QtTestEnvironment.cpp"
