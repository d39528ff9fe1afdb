#include "items/ZLV_Publish.h"

#include "XPLMPlugin.h"
#include "items/ZLV_Items.h"

// DataRefEditor, and DataRefTool, which most authors use now and which
// takes the same message.
static const char* const ZLV_DatarefBrowsers[] = {
    "xplanesdk.examples.DataRefEditor",
    "com.leecbaker.datareftool",
};

float ZelvaneLoopCB(float, float, int, void*)
{
    for (const char* signature : ZLV_DatarefBrowsers) {
        const XPLMPluginID browser = XPLMFindPluginBySignature(signature);
        if (browser == XPLM_NO_PLUGIN_ID)
            continue;
        // The names are constant text that lives as long as the library.
        for (const ZLV_ItemInfo& info : ZLV_Items)
            XPLMSendMessageToPlugin(browser, ZLV_MsgAddDataRef, const_cast<char*>(info.dataref));
    }
    return 0.0f;  // once is enough
}
