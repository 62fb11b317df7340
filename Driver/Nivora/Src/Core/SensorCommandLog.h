// Log forms of command texts that keep passwords out of the sensor log:
// raw login lines and name=value texts with password parameters.
#pragma once

#include "Base/ParamExchange.h"
#include "Base/XJLogFile.h"
#include "Base/XJString.h"

// Shown instead of a password.
constexpr const char* kMaskedPassword = "***";

// A raw command line that carries a password: "LOGIN" (or "$LOGIN") or
// "PASSWD", any case, as its first word, or a dollar line "$LGI" or "$PWD"
// followed by its secret.
bool IsLoginLine(const char* text, int length);
// The line with everything after the login keyword replaced by the mask
// (line ends kept); other lines unchanged.
XJStringA MaskLoginLine(const XJStringA& text);
// A name=value text (parameter text, setup record) with the value of every
// name that contains "password" (any case) replaced by the mask, and the
// password of quoted login lines masked too.
XJStringA MaskPasswordsInText(const XJStringA& text);
// Whether the command of the container carries a password (S_Command
// "Login" or "Set_Password", or a raw login line in SP_CmdStr or
// CP_OriginalCmdStr).
bool CarriesLoginPassword(const ParamExchange& params);
// ParamExchange::LogParameters with the raw login text of SP_CmdStr and
// CP_OriginalCmdStr masked.
void LogCommandParameters(XJLogFileList* logs, ParamExchange& params);
