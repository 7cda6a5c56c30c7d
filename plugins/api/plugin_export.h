/*
 * Exports a plug-in function from its library under an unmangled C name.
 */
#pragma once

#define KV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
