// Published data ("datarefs") served through accessor callbacks.
#ifndef ZLV_SDK_XPLMDATAACCESS_H
#define ZLV_SDK_XPLMDATAACCESS_H

#include "XPLMDefs.h"

// A value is published by giving the host callbacks, which it calls when someone reads or writes
// the dataref. Registering returns the handle below and unregistering needs it back, so the
// plug-in keeps each one through ZLV_ItemInfo::handle.
typedef void* XPLMDataRef;

// Each known type is a separate bit, so one dataref can offer several: xplmType_Int |
// xplmType_Float is 3.
typedef int XPLMDataTypeID;
enum {
    xplmType_Unknown = 0,
    xplmType_Int = 1,
    xplmType_Float = 2,
    xplmType_Double = 4,
    xplmType_FloatArray = 8,
    xplmType_IntArray = 16,
    xplmType_Data = 32
};

// inRefcon is the read pointer given at registration. The nine items pass null there, so each
// needs its own function to know which position to return.
typedef int (*XPLMGetDatai_f)(void* inRefcon);
typedef void (*XPLMSetDatai_f)(void* inRefcon, int inValue);
typedef float (*XPLMGetDataf_f)(void* inRefcon);
typedef void (*XPLMSetDataf_f)(void* inRefcon, float inValue);
typedef double (*XPLMGetDatad_f)(void* inRefcon);
typedef void (*XPLMSetDatad_f)(void* inRefcon, double inValue);
// Copies at most inMax values from inOffset on and returns how many; a null outValues asks for the
// array's length instead.
typedef int (*XPLMGetDatavi_f)(void* inRefcon, int* outValues, int inOffset, int inMax);
typedef void (*XPLMSetDatavi_f)(void* inRefcon, int* inValues, int inOffset, int inCount);
typedef int (*XPLMGetDatavf_f)(void* inRefcon, float* outValues, int inOffset, int inMax);
typedef void (*XPLMSetDatavf_f)(void* inRefcon, float* inValues, int inOffset, int inCount);
typedef int (*XPLMGetDatab_f)(void* inRefcon, void* outValue, int inOffset, int inMaxLength);
typedef void (*XPLMSetDatab_f)(void* inRefcon, void* inValue, int inOffset, int inLength);

// Callbacks go in read and write pairs, with nullptr for those not offered. The items fill
// inReadInt alone, matching xplmType_Int and inIsWritable 0.
XPLM_API XPLMDataRef XPLMRegisterDataAccessor(const char* inDataName,
                                              XPLMDataTypeID inDataType,
                                              int inIsWritable,
                                              XPLMGetDatai_f inReadInt,
                                              XPLMSetDatai_f inWriteInt,
                                              XPLMGetDataf_f inReadFloat,
                                              XPLMSetDataf_f inWriteFloat,
                                              XPLMGetDatad_f inReadDouble,
                                              XPLMSetDatad_f inWriteDouble,
                                              XPLMGetDatavi_f inReadIntArray,
                                              XPLMSetDatavi_f inWriteIntArray,
                                              XPLMGetDatavf_f inReadFloatArray,
                                              XPLMSetDatavf_f inWriteFloatArray,
                                              XPLMGetDatab_f inReadData,
                                              XPLMSetDatab_f inWriteData,
                                              void* inReadRefcon,
                                              void* inWriteRefcon);

XPLM_API void XPLMUnregisterDataAccessor(XPLMDataRef inDataRef);

// Another plug-in's dataref by name; null when none of that name is
// registered, or its plug-in is disabled.
XPLM_API XPLMDataRef XPLMFindDataRef(const char* inDataRefName);

// The types the dataref can be read as: xplmType_Int and the others, or'ed.
XPLM_API XPLMDataTypeID XPLMGetDataRefTypes(XPLMDataRef inDataRef);

// Reads through the dataref's accessor of that type. No conversion is made:
// a dataref without the type reads 0.
XPLM_API int XPLMGetDatai(XPLMDataRef inDataRef);
XPLM_API float XPLMGetDataf(XPLMDataRef inDataRef);

#endif
