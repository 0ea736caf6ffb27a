#pragma once
// Whether a plug-in's interface table can be used: one rule for the program and its plug-in check.

#include "plugins/fenwick_plugin.h"

#include <string>

namespace fw {

// Why table cannot be used (null, another version, too small, a required function missing);
// empty when it can.
inline std::string TableRefusal(const FwDataSource *t)
{
    if (!t)
        return "GetPlugin returned no interface";
    if (t->abi_version != FW_PLUGIN_ABI_VERSION)
        return "interface version " + std::to_string(t->abi_version) + ", expected " +
               std::to_string(FW_PLUGIN_ABI_VERSION);
    if (t->struct_size < sizeof(FwDataSource))
        return "interface size " + std::to_string(t->struct_size) + ", expected " + std::to_string(sizeof(FwDataSource));
    if (!t->GetCaption || !t->Initialize || !t->SetConnection || !t->Connect || !t->Finalize || !t->Query ||
        !t->IsConnected || !t->Release)
        return "a function of the interface is missing";
    return {};
}

} // namespace fw
