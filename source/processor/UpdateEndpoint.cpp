/*
 * Returns KELVRA_UPDATE_URL, the address fixed when the plug-in is built.
 */
#include "UpdateEndpoint.h"

const char* updateEndpoint()
{
    return KELVRA_UPDATE_URL;
}
