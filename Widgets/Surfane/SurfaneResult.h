#pragma once

#include <QtGlobal>

// Result codes in the HRESULT form that the error texts show.
namespace SurfaneResult {

constexpr qint32 Ok = 0;
constexpr qint32 Fail = qint32(0x80004005u);            // E_FAIL
constexpr qint32 InvalidArgument = qint32(0x80070057u); // E_INVALIDARG
constexpr qint32 AccessDenied = qint32(0x80070005u);    // E_ACCESSDENIED
constexpr qint32 FileNotFound = qint32(0x80070002u);    // no engine helper process

// HTTP_E_STATUS_*: the facility of HTTP errors with the status in the low word.
constexpr qint32 fromHttpStatus(int status)
{
    return qint32(0x80190000u | quint32(status & 0xFFFF));
}

} // namespace SurfaneResult
