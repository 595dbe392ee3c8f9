#pragma once

// HRESULT codes the program raises and checks, and the message table that stands in for
// the system's message texts.

#include "platform/wintypes.h"

#include <QString>

constexpr HRESULT MakeHResult(std::uint32_t code) { return static_cast<HRESULT>(code); }

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr int FACILITY_ITF = 4;
constexpr int FACILITY_WIN32 = 7;
constexpr int HRESULT_FACILITY(HRESULT hr) { return (static_cast<std::uint32_t>(hr) >> 16) & 0x1FFF; }
constexpr int HRESULT_CODE(HRESULT hr) { return static_cast<std::uint32_t>(hr) & 0xFFFF; }

// The low 16 bits of a Win32 error ORed with 0x80070000; 0 and below stay as they are.
constexpr HRESULT HRESULT_FROM_WIN32(long error)
{
    return error <= 0 ? static_cast<HRESULT>(error)
                      : MakeHResult((static_cast<std::uint32_t>(error) & 0xFFFF) | 0x80070000u);
}

// True for interface-specific codes from 0x200 up, which have no system text.
constexpr bool IsItfCodeFrom200(HRESULT hr)
{
    return HRESULT_FACILITY(hr) == FACILITY_ITF && HRESULT_CODE(hr) >= 0x200;
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
constexpr HRESULT E_ABORT = MakeHResult(0x80004004);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005);
constexpr HRESULT E_HANDLE = MakeHResult(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);

constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001);
constexpr HRESULT STG_E_FILENOTFOUND = MakeHResult(0x80030002);
constexpr HRESULT STG_E_PATHNOTFOUND = MakeHResult(0x80030003);
constexpr HRESULT STG_E_TOOMANYOPENFILES = MakeHResult(0x80030004);
constexpr HRESULT STG_E_ACCESSDENIED = MakeHResult(0x80030005);
constexpr HRESULT STG_E_INVALIDHANDLE = MakeHResult(0x80030006);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = MakeHResult(0x80030008);
constexpr HRESULT STG_E_INVALIDPOINTER = MakeHResult(0x80030009);
constexpr HRESULT STG_E_NOMOREFILES = MakeHResult(0x80030012);
constexpr HRESULT STG_E_DISKISWRITEPROTECTED = MakeHResult(0x80030013);
constexpr HRESULT STG_E_SEEKERROR = MakeHResult(0x80030019);
constexpr HRESULT STG_E_WRITEFAULT = MakeHResult(0x8003001D);
constexpr HRESULT STG_E_READFAULT = MakeHResult(0x8003001E);
constexpr HRESULT STG_E_SHAREVIOLATION = MakeHResult(0x80030020);
constexpr HRESULT STG_E_LOCKVIOLATION = MakeHResult(0x80030021);
constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeHResult(0x80030050);
constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHResult(0x80030057);
constexpr HRESULT STG_E_MEDIUMFULL = MakeHResult(0x80030070);
constexpr HRESULT STG_E_INVALIDNAME = MakeHResult(0x800300FC);
constexpr HRESULT STG_E_UNKNOWN = MakeHResult(0x800300FD);
constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = MakeHResult(0x800300FE);
constexpr HRESULT STG_E_INVALIDFLAG = MakeHResult(0x800300FF);
constexpr HRESULT STG_E_INVALIDHEADER = MakeHResult(0x800300FB);
constexpr HRESULT STG_E_REVERTED = MakeHResult(0x80030102);
constexpr HRESULT STG_E_DOCFILECORRUPT = MakeHResult(0x80030109);
constexpr HRESULT STG_E_OLDFORMAT = MakeHResult(0x80030104);
constexpr HRESULT STG_E_OLDDLL = MakeHResult(0x80030105);
constexpr HRESULT STG_E_NOTCURRENT = MakeHResult(0x80030101);

constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005);
constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000A);
constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008);
constexpr HRESULT DISP_E_BADINDEX = MakeHResult(0x8002000B);
constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHResult(0x8002000D);
constexpr HRESULT CO_E_PATHTOOLONG = MakeHResult(0x80040212);

constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = MakeHResult(0x8007007A);
// ERROR_INVALID_USER_BUFFER: what a memory archive without a buffer reports on read.
constexpr HRESULT E_INVALID_USER_BUFFER = MakeHResult(0x800706F8);

// The program's own codes.
constexpr HRESULT E_FILE_INVALID = MakeHResult(0x80040200);
constexpr HRESULT E_CANNOT_CREATE_BITMAP = MakeHResult(0x80040201);
constexpr HRESULT E_CANNOT_FIND_IMAGE_FILE = MakeHResult(0x80040202);
constexpr HRESULT E_CANNOT_OPEN_IMAGE_FILE = MakeHResult(0x80040203);
constexpr HRESULT E_CANNOT_CREATE_AUXILIARY = MakeHResult(0x8004020E);

// The system's message text for a code, as the message table would give it (with its
// final "\r\n"), or an empty string when there is none. Interface-specific codes from
// 0x200 up never have a text.
QString HResultMessage(HRESULT hr);

// Win32 error numbers whose texts the message table holds; HRESULT_FROM_WIN32 makes codes.
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_INVALID_FUNCTION = 1;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_PATH_NOT_FOUND = 3;
constexpr long ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr long ERROR_INVALID_DATA = 13;
constexpr long ERROR_OUTOFMEMORY = 14;
constexpr long ERROR_NOT_SAME_DEVICE = 17;
constexpr long ERROR_NO_MORE_FILES = 18;
constexpr long ERROR_WRITE_PROTECT = 19;
constexpr long ERROR_SHARING_VIOLATION = 32;
constexpr long ERROR_LOCK_VIOLATION = 33;
constexpr long ERROR_HANDLE_EOF = 38;
constexpr long ERROR_HANDLE_DISK_FULL = 39;
constexpr long ERROR_NOT_SUPPORTED = 50;
constexpr long ERROR_FILE_EXISTS = 80;
constexpr long ERROR_CANNOT_MAKE = 82;
constexpr long ERROR_INVALID_PARAMETER = 87;
constexpr long ERROR_BROKEN_PIPE = 109;
constexpr long ERROR_OPEN_FAILED = 110;
constexpr long ERROR_DISK_FULL = 112;
constexpr long ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr long ERROR_INSUFFICIENT_BUFFER = 122;
constexpr long ERROR_INVALID_NAME = 123;
constexpr long ERROR_DIR_NOT_EMPTY = 145;
constexpr long ERROR_BUSY = 170;
constexpr long ERROR_ALREADY_EXISTS = 183;
constexpr long ERROR_FILENAME_EXCED_RANGE = 206;
constexpr long ERROR_FILE_TOO_LARGE = 223;
constexpr long ERROR_MORE_DATA = 234;
constexpr long ERROR_NO_MORE_ITEMS = 259;
constexpr long ERROR_DIRECTORY = 267;
constexpr long ERROR_OPERATION_ABORTED = 995;
constexpr long ERROR_NOACCESS = 998;
constexpr long ERROR_IO_DEVICE = 1117;
constexpr long ERROR_CANCELLED = 1223;
constexpr long ERROR_TIMEOUT = 1460;
constexpr long RPC_X_BAD_STUB_DATA = 1783;
constexpr long ERROR_INVALID_USER_BUFFER = 1784;
constexpr long ERROR_CANT_RESOLVE_FILENAME = 1921;
constexpr long ERROR_PROFILE_NOT_FOUND = 2016;

// The code a Win32 call would have left for a failed POSIX call: HRESULT_FROM_WIN32 of the
// matching Win32 error, E_FAIL for an error number without one (0 included, so that the
// result always reads as a failure).
HRESULT HResultFromErrno(int error);
