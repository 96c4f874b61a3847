/*
 * Implements a GObject subclass of ArvDevice that has no transport of its own and hands memory
 * access to caller-supplied functions. The constructor stores those functions, copies the
 * description and builds the node map on top of the device. From then on a node access arrives at
 * the class's read or write methods, which pass it on with the caller's `user` pointer and turn a
 * false result into a GError. Register access is the same path with a fixed size of four bytes.
 */
#include "ArvRegisterDevice.h"

#include <string.h>

typedef struct {
    /* Must stay the first member: GObject casts the same pointer between the parent type and this
       one. */
    ArvDevice parent;
    ArvGc* genicam;
    /* The device's own zero-terminated copy, freed in finalize; `xml_size` does not count the
       terminator. */
    char* xml;
    size_t xml_size;
    WoxRegisterRead read;
    WoxRegisterWrite write;
    /* Handed back to both callbacks as it is and never freed here, so it must stay valid as long
       as the device can be accessed. */
    void* user;
} WoxRegisterDevice;

typedef struct {
    ArvDeviceClass parent_class;
} WoxRegisterDeviceClass;

GType wox_register_device_get_type(void);
G_DEFINE_TYPE(WoxRegisterDevice, wox_register_device, ARV_TYPE_DEVICE)

#define WOX_REGISTER_DEVICE(obj) (G_TYPE_CHECK_INSTANCE_CAST((obj), wox_register_device_get_type(), WoxRegisterDevice))

static const char* get_genicam_xml(ArvDevice* device, size_t* size)
{
    WoxRegisterDevice* self = WOX_REGISTER_DEVICE(device);
    *size = self->xml_size;
    /* The text still belongs to the device, so the caller must not free it. */
    return self->xml;
}

static ArvGc* get_genicam(ArvDevice* device)
{
    return WOX_REGISTER_DEVICE(device)->genicam;
}

static gboolean read_memory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error)
{
    WoxRegisterDevice* self = WOX_REGISTER_DEVICE(device);
    if (self->read(self->user, address, size, buffer))
        return TRUE;
    g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_PROTOCOL_ERROR, "read failed at 0x%" G_GINT64_MODIFIER "x",
                address);
    return FALSE;
}

static gboolean write_memory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error)
{
    WoxRegisterDevice* self = WOX_REGISTER_DEVICE(device);
    if (self->write(self->user, address, size, buffer))
        return TRUE;
    g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_PROTOCOL_ERROR, "write failed at 0x%" G_GINT64_MODIFIER "x",
                address);
    return FALSE;
}

static gboolean read_register(ArvDevice* device, guint64 address, guint32* value, GError** error)
{
    /* The four bytes land in `value` just as the callback wrote them; no byte order is converted
       here. */
    return read_memory(device, address, 4, value, error);
}

static gboolean write_register(ArvDevice* device, guint64 address, guint32 value, GError** error)
{
    /* `value` is this call's own parameter, so the callback must not keep the pointer after it
       returns. */
    return write_memory(device, address, 4, &value, error);
}

static void wox_register_device_init(WoxRegisterDevice* self)
{
    self->genicam = NULL;
    self->xml = NULL;
    self->xml_size = 0;
}

static void finalize(GObject* object)
{
    WoxRegisterDevice* self = WOX_REGISTER_DEVICE(object);
    /* Also runs for a device whose construction failed, where `genicam` may still be NULL;
       g_clear_object accepts that. */
    g_clear_object(&self->genicam);
    g_free(self->xml);
    G_OBJECT_CLASS(wox_register_device_parent_class)->finalize(object);
}

static void wox_register_device_class_init(WoxRegisterDeviceClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    ArvDeviceClass* device_class = ARV_DEVICE_CLASS(klass);
    object_class->finalize = finalize;
    device_class->get_genicam_xml = get_genicam_xml;
    device_class->get_genicam = get_genicam;
    device_class->read_memory = read_memory;
    device_class->write_memory = write_memory;
    device_class->read_register = read_register;
    device_class->write_register = write_register;
}

ArvDevice* wox_register_device_new(const char* xml, size_t size, WoxRegisterRead read, WoxRegisterWrite write,
                                   void* user)
{
    WoxRegisterDevice* self = g_object_new(wox_register_device_get_type(), NULL);
    self->read = read;
    self->write = write;
    self->user = user;
    self->xml = g_malloc(size + 1);
    memcpy(self->xml, xml, size);
    /* One byte more than the text: a size of 100 allocates 101 and puts the zero at index 100,
       while `xml_size` stays 100. */
    self->xml[size] = 0;
    self->xml_size = size;
    self->genicam = arv_gc_new(ARV_DEVICE(self), self->xml, size);
    /* A node map without a "Root" node counts as a failed load. Dropping the only reference runs
       finalize, which frees the copy and any node map. */
    if (self->genicam == NULL || arv_gc_get_node(self->genicam, "Root") == NULL) {
        g_object_unref(self);
        return NULL;
    }
    /* Without the cache a value is read through the callback again each time, so changes made
       outside the node map are seen. */
    arv_gc_set_register_cache_policy(self->genicam, ARV_REGISTER_CACHE_POLICY_DISABLE);
    /* Limits and increments are checked by the SDK itself: converters report no useful range. */
    arv_gc_set_range_check_policy(self->genicam, ARV_RANGE_CHECK_POLICY_DISABLE);
    arv_gc_set_access_check_policy(self->genicam, ARV_ACCESS_CHECK_POLICY_ENABLE);
    return ARV_DEVICE(self);
}
