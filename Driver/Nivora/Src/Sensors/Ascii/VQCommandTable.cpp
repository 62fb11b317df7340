#include "Src/Sensors/Ascii/SensorVQ.h"

// Unused type slots stay 0 by aggregate initialisation.
#define VQ_CMD(name, keyword, index, pair, ...) {name, keyword, index, pair, {__VA_ARGS__}},

const SensorCmdEntry SensorVQ::kCommandTable[SensorVQ::kCommandCount] = {
#include "Src/Sensors/Ascii/VQCommands.def"
};

#undef VQ_CMD
