#pragma once

// The address the update check asks, without its query: the maker's HTTPS endpoint, fixed when
// the plug-in is built. Only the plug-in modules link its definition; test programs link one
// of their own that aims the check elsewhere.
const char* updateEndpoint();
