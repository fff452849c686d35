/*
 * Passes the two update routes straight to the update module.
 */
#include "api/handlers.h"
#include "update/update_status.h"

Json api_update(const RouteCall&) { return get_update_status(); }

Json api_update_action(const RouteCall& call) { return post_update_action(call.body); }
