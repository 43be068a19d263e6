// The ArenaC flat interface: handles, status values, pixel formats and the functions the plug-in calls.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(ARENAC_BUILDING)
#define AC_API __declspec(dllexport)
#else
#define AC_API __declspec(dllimport)
#endif
#else
#define AC_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opaque handles: a system, a device opened from it, one of its node maps, one node of a map, and
// one stream buffer that the caller holds between acDeviceGetBuffer and acDeviceRequeueBuffer.
typedef void* acSystem;
typedef void* acDevice;
typedef void* acNodeMap;
typedef void* acNode;
typedef void* acBuffer;

typedef uint8_t bool8_t;

// Every function returns one of these; the numbers follow the GenTL error numbering.
typedef int32_t AC_ERROR;
enum {
  AC_ERR_SUCCESS = 0,
  AC_ERR_ERROR = -1001,
  AC_ERR_NOT_INITIALIZED = -1002,
  AC_ERR_NOT_IMPLEMENTED = -1003,
  AC_ERR_RESOURCE_IN_USE = -1004,
  AC_ERR_ACCESS_DENIED = -1005,
  AC_ERR_INVALID_HANDLE = -1006,
  AC_ERR_INVALID_ID = -1007,
  AC_ERR_NO_DATA = -1008,
  AC_ERR_INVALID_PARAMETER = -1009,
  AC_ERR_IO = -1010,
  AC_ERR_TIMEOUT = -1011,
  AC_ERR_ABORT = -1012,
  AC_ERR_INVALID_BUFFER = -1013,
  AC_ERR_NOT_AVAILABLE = -1014,
  AC_ERR_INVALID_ADDRESS = -1015,
  AC_ERR_BUFFER_TOO_SMALL = -1016,
  AC_ERR_INVALID_INDEX = -1017,
  AC_ERR_PARSING_CHUNK_DATA = -1018,
  AC_ERR_INVALID_VALUE = -1019,
  AC_ERR_RESOURCE_EXHAUSTED = -1020,
  AC_ERR_OUT_OF_MEMORY = -1021,
  AC_ERR_BUSY = -1022
};

// Access modes of a node, in the GenICam numbering.
typedef int32_t AC_ACCESS_MODE;
enum {
  AC_ACCESS_MODE_NI = 0,  // not implemented
  AC_ACCESS_MODE_NA = 1,  // not available now
  AC_ACCESS_MODE_WO = 2,  // write-only
  AC_ACCESS_MODE_RO = 3,  // read-only
  AC_ACCESS_MODE_RW = 4   // read-write
};

// Pixel formats of a buffer, as the GenICam Pixel Format Naming Convention numbers them.
enum {
  AC_PFNC_Mono8 = 0x01080001,
  AC_PFNC_Mono10 = 0x01100003,
  AC_PFNC_Mono12 = 0x01100005,
  AC_PFNC_Mono16 = 0x01100007,
  AC_PFNC_Mono12Packed = 0x010C0006,
  AC_PFNC_Mono10p = 0x010A0046,
  AC_PFNC_Mono12p = 0x010C0047,
  AC_PFNC_BayerGR8 = 0x01080008,
  AC_PFNC_BayerRG8 = 0x01080009,
  AC_PFNC_BayerGB8 = 0x0108000A,
  AC_PFNC_BayerBG8 = 0x0108000B,
  AC_PFNC_BayerGR16 = 0x0110002E,
  AC_PFNC_BayerRG16 = 0x0110002F,
  AC_PFNC_BayerGB16 = 0x01100030,
  AC_PFNC_BayerBG16 = 0x01100031
};

// Text outputs: the caller passes its buffer's size in *bufLen; the text comes back terminated,
// cut to fit, and *bufLen holds the bytes written with the terminator.

// The system and its device list.
AC_API AC_ERROR acOpenSystem(acSystem* phSystem);
AC_API AC_ERROR acCloseSystem(acSystem hSystem);
AC_API AC_ERROR acSystemUpdateDevices(acSystem hSystem, uint64_t timeoutMs);
AC_API AC_ERROR acSystemGetNumDevices(acSystem hSystem, size_t* pNumDevices);
AC_API AC_ERROR acSystemGetDeviceVendor(acSystem hSystem, size_t index, char* pBuf, size_t* pBufLen);
AC_API AC_ERROR acSystemGetDeviceModel(acSystem hSystem, size_t index, char* pBuf, size_t* pBufLen);
AC_API AC_ERROR acSystemCreateDevice(acSystem hSystem, size_t index, acDevice* phDevice);
AC_API AC_ERROR acSystemDestroyDevice(acSystem hSystem, acDevice hDevice);

// Node maps of a device: its own features, and the transport layer's stream features.
AC_API AC_ERROR acDeviceGetNodeMap(acDevice hDevice, acNodeMap* phNodeMap);
AC_API AC_ERROR acDeviceGetTLStreamNodeMap(acDevice hDevice, acNodeMap* phNodeMap);

// Features by name.
AC_API AC_ERROR acNodeMapGetNode(acNodeMap hNodeMap, const char* pNodeName, acNode* phNode);
AC_API AC_ERROR acNodeMapGetNodeAndAccessMode(acNodeMap hNodeMap, const char* pNodeName, acNode* phNode,
                                              AC_ACCESS_MODE* pAccessMode);
AC_API AC_ERROR acNodeMapGetIntegerValue(acNodeMap hNodeMap, const char* pNodeName, int64_t* pValue);
AC_API AC_ERROR acNodeMapGetEnumerationValue(acNodeMap hNodeMap, const char* pNodeName, char* pBuf,
                                             size_t* pBufLen);
AC_API AC_ERROR acNodeMapSetEnumerationValue(acNodeMap hNodeMap, const char* pNodeName, const char* pEntry);
AC_API AC_ERROR acNodeMapSetBooleanValue(acNodeMap hNodeMap, const char* pNodeName, bool8_t value);
AC_API AC_ERROR acNodeMapGetStringValue(acNodeMap hNodeMap, const char* pNodeName, char* pBuf,
                                        size_t* pBufLen);

// One node.
AC_API AC_ERROR acIsWritable(acNode hNode, bool8_t* pIsWritable);
AC_API AC_ERROR acFloatGetValue(acNode hNode, double* pValue);
AC_API AC_ERROR acFloatGetMin(acNode hNode, double* pMinimum);
AC_API AC_ERROR acFloatGetMax(acNode hNode, double* pMaximum);
AC_API AC_ERROR acFloatSetValue(acNode hNode, double value);
AC_API AC_ERROR acIntegerGetMin(acNode hNode, int64_t* pMinimum);
AC_API AC_ERROR acIntegerGetMax(acNode hNode, int64_t* pMaximum);
AC_API AC_ERROR acIntegerGetInc(acNode hNode, int64_t* pIncrement);
AC_API AC_ERROR acIntegerSetValue(acNode hNode, int64_t value);

// The stream: started with a number of buffers that the SDK fills on its own, one buffer at a time
// lent to the caller.
AC_API AC_ERROR acDeviceStartStreamNumBuffersAndFlags(acDevice hDevice, size_t numBuffers, uint32_t flags);
AC_API AC_ERROR acDeviceStopStream(acDevice hDevice);
AC_API AC_ERROR acDeviceGetBuffer(acDevice hDevice, uint64_t timeoutMs, acBuffer* phBuffer);
AC_API AC_ERROR acDeviceRequeueBuffer(acDevice hDevice, acBuffer hBuffer);

// A lent buffer and the image it holds.
AC_API AC_ERROR acBufferIsIncomplete(acBuffer hBuffer, bool8_t* pIsIncomplete);
AC_API AC_ERROR acBufferGetSizeFilled(acBuffer hBuffer, size_t* pSizeFilled);
AC_API AC_ERROR acImageGetWidth(acBuffer hBuffer, size_t* pWidth);
AC_API AC_ERROR acImageGetHeight(acBuffer hBuffer, size_t* pHeight);
AC_API AC_ERROR acImageGetPixelFormat(acBuffer hBuffer, uint64_t* pPixelFormat);
AC_API AC_ERROR acImageGetData(acBuffer hBuffer, uint8_t** ppData);

// The text of the last failure of a call on this thread.
AC_API AC_ERROR acGetLastErrorMessage(char* pMessageBuf, size_t* pBufLen);

#ifdef __cplusplus
}
#endif
