// Which values the exports keep out of their log lines: names beginning
// "XP_" or "XA_" (on either side, as the parameter log form hides them), and
// anything named like a password.
#pragma once

namespace NivoraApi {

bool HidesSetValue(const char* name);
bool HidesAnswerValue(const char* name);
// A parameter text that carries an "XP_" or "XA_" item or a password anywhere.
bool HidesParameterList(const char* text);

}  // namespace NivoraApi
