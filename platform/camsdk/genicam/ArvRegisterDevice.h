/* A GenICam device for Aravis's node map whose registers live in our own process:
   every register access of the node map goes to the two callbacks. */
#ifndef WOX_ARV_REGISTER_DEVICE_H
#define WOX_ARV_REGISTER_DEVICE_H

#include <arv.h>

G_BEGIN_DECLS

typedef gboolean (*WoxRegisterRead)(void* user, guint64 address, guint32 size, void* buffer);
typedef gboolean (*WoxRegisterWrite)(void* user, guint64 address, guint32 size, const void* buffer);

/* Returns a new device (one reference) whose node map is built from xml, or NULL when
   the XML cannot be loaded. The node map is owned by the device. */
ArvDevice* wox_register_device_new(const char* xml, size_t size, WoxRegisterRead read, WoxRegisterWrite write,
                                   void* user);

G_END_DECLS

#endif
