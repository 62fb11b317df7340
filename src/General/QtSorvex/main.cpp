// The desktop program Sorvex.
#include "General/QtSorvex/ProgramStart.h"

int main(int argc, char* argv[])
{
    return SorvexProgram::run(argc, argv);
}
