// The WebKitGTK, GTK and AppIndicator procedures of the embedded window, bound at run time.
// The program links none of these libraries: a machine without them (or without a display)
// still starts and falls back to the browser application mode. Included only by the two
// Linux window files, which are the only ones that see these heavy headers.
#pragma once
// The cast macros (GTK_WINDOW...) would otherwise call the type functions, which are not linked.
#define G_DISABLE_CAST_CHECKS
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gmodule.h>
#include <libayatana-appindicator/app-indicator.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "window/yerlesik_linux.hpp"

namespace kavlen {

// Every procedure of GTK and the libraries it brings (GDK, GLib, GIO, X11), bound from
// libgtk-3 by gtkYukle, and of WebKitGTK and JavaScriptCore (webkit_, jsc_), bound from
// libwebkit2gtk-4.1 by webkitYukle, which waits for the load webkitYuklemeyeBasla began.
#define KAVLEN_GTK_ISLEVLERI(X)                                                                 \
    X(gtk_init_check)                                                                          \
    X(gtk_window_new)                                                                          \
    X(gtk_window_set_title)                                                                    \
    X(gtk_window_set_default_size)                                                             \
    X(gtk_window_set_icon)                                                                     \
    X(gtk_window_present)                                                                      \
    X(gtk_window_fullscreen)                                                                   \
    X(gtk_window_unfullscreen)                                                                 \
    X(gtk_window_maximize)                                                                     \
    X(gtk_window_move)                                                                         \
    X(gtk_window_resize)                                                                       \
    X(gtk_window_set_decorated)                                                                \
    X(gtk_window_close)                                                                        \
    X(gtk_window_get_title)                                                                    \
    X(gtk_container_add)                                                                       \
    X(gtk_container_remove)                                                                    \
    X(gtk_label_new)                                                                           \
    X(gtk_overlay_new)                                                                         \
    X(gtk_overlay_add_overlay)                                                                 \
    X(gtk_css_provider_new)                                                                    \
    X(gtk_css_provider_load_from_data)                                                         \
    X(gtk_widget_get_style_context)                                                            \
    X(gtk_style_context_add_provider)                                                          \
    X(gtk_widget_show_all)                                                                     \
    X(gtk_widget_get_preferred_size)                                                           \
    X(gtk_offscreen_window_new)                                                                \
    X(XCreatePixmap)                                                                           \
    X(XFreePixmap)                                                                             \
    X(XDefaultRootWindow)                                                                      \
    X(gtk_main_do_event)                                                                       \
    X(gdk_event_new)                                                                           \
    X(gdk_event_free)                                                                          \
    X(gdk_event_set_device)                                                                    \
    X(gdk_event_set_source_device)                                                             \
    X(gdk_display_get_default_seat)                                                            \
    X(gdk_seat_get_pointer)                                                                    \
    X(gtk_widget_show)                                                                         \
    X(gtk_widget_hide)                                                                         \
    X(gtk_widget_destroy)                                                                      \
    X(gtk_widget_grab_focus)                                                                   \
    X(gtk_widget_get_window)                                                                   \
    X(gtk_widget_get_visible)                                                                  \
    X(gtk_menu_new)                                                                            \
    X(gtk_menu_item_new_with_label)                                                            \
    X(gtk_separator_menu_item_new)                                                             \
    X(gtk_menu_shell_append)                                                                   \
    X(gdk_display_get_default)                                                                 \
    X(gdk_display_get_monitor_at_window)                                                       \
    X(gdk_monitor_get_geometry)                                                                \
    X(gdk_screen_get_default)                                                                  \
    X(gdk_atom_intern)                                                                         \
    X(gdk_x11_display_get_type)                                                                \
    X(gdk_x11_display_get_xdisplay)                                                            \
    X(gdk_x11_screen_supports_net_wm_hint)                                                     \
    X(gdk_x11_screen_get_screen_number)                                                        \
    X(gdk_x11_window_get_xid)                                                                  \
    X(gdk_pixbuf_loader_new)                                                                   \
    X(gdk_pixbuf_loader_write)                                                                 \
    X(gdk_pixbuf_loader_close)                                                                 \
    X(gdk_pixbuf_loader_get_pixbuf)                                                            \
    X(XInternAtom)                                                                             \
    X(XGetSelectionOwner)                                                                      \
    X(g_main_loop_new)                                                                         \
    X(g_main_loop_run)                                                                         \
    X(g_main_loop_quit)                                                                        \
    X(g_main_loop_unref)                                                                       \
    X(g_main_context_iteration)                                                                \
    X(g_idle_add_full)                                                                         \
    X(g_timeout_add_full)                                                                      \
    X(g_unix_signal_add_full)                                                                  \
    X(g_source_remove)                                                                         \
    X(g_signal_connect_data)                                                                   \
    X(g_object_new)                                                                            \
    X(g_object_ref)                                                                            \
    X(g_object_unref)                                                                          \
    X(g_object_get)                                                                            \
    X(g_type_check_instance_is_a)                                                              \
    X(g_free)                                                                                  \
    X(g_module_open)                                                                           \
    X(g_module_error)                                                                          \
    X(g_error_free)                                                                            \
    X(g_bus_get_sync)                                                                          \
    X(g_dbus_connection_call)                                                                  \
    X(g_dbus_connection_call_finish)                                                           \
    X(g_dbus_connection_call_sync)                                                             \
    X(g_dbus_connection_flush_sync)                                                            \
    X(g_dbus_connection_signal_subscribe)                                                      \
    X(g_variant_new)                                                                           \
    X(g_variant_get)                                                                           \
    X(g_variant_unref)                                                                         \
    X(g_variant_type_checked_)                                                                 \
    X(g_variant_builder_new)                                                                   \
    X(g_variant_builder_add)                                                                   \
    X(g_variant_builder_unref)                                                                 \
    X(jsc_value_is_string)                                                                     \
    X(jsc_value_to_string)                                                                     \
    X(webkit_javascript_result_get_js_value)                                                   \
    X(webkit_web_view_get_type)                                                                \
    X(webkit_website_data_manager_new)                                                         \
    X(webkit_web_context_new_with_website_data_manager)                                        \
    X(webkit_web_context_get_cookie_manager)                                                   \
    X(webkit_cookie_manager_set_persistent_storage)                                            \
    X(webkit_user_content_manager_new)                                                         \
    X(webkit_user_script_new)                                                                  \
    X(webkit_user_script_new_for_world)                                                        \
    X(webkit_user_script_unref)                                                                \
    X(webkit_user_content_manager_add_script)                                                  \
    X(webkit_user_content_manager_register_script_message_handler_in_world)                    \
    X(webkit_web_view_get_settings)                                                            \
    X(webkit_settings_get_user_agent)                                                          \
    X(webkit_settings_set_user_agent)                                                          \
    X(webkit_settings_set_enable_developer_extras)                                             \
    X(webkit_web_view_load_uri)                                                                \
    X(webkit_web_view_set_background_color)                                                    \
    X(webkit_web_view_evaluate_javascript)                                                     \
    X(webkit_web_view_reload)                                                                  \
    X(webkit_web_view_get_uri)                                                                 \
    X(webkit_web_view_get_main_resource)                                                       \
    X(webkit_navigation_policy_decision_get_navigation_action)                                 \
    X(webkit_navigation_action_get_request)                                                    \
    X(webkit_navigation_action_is_user_gesture)                                                \
    X(webkit_response_policy_decision_is_main_frame_main_resource)                             \
    X(webkit_response_policy_decision_get_request)                                             \
    X(webkit_uri_request_get_uri)                                                              \
    X(webkit_policy_decision_ignore)                                                           \
    X(webkit_policy_decision_use)

// The indicator library is optional: without it the window has no tray.
#define KAVLEN_GOSTERGE_ISLEVLERI(X) \
    X(app_indicator_new)             \
    X(app_indicator_set_status)      \
    X(app_indicator_set_menu)        \
    X(app_indicator_set_label)       \
    X(app_indicator_set_title)

// Declares one function pointer, null at first, named after the library procedure it will hold.
// The type is taken from the header by decltype, which does not evaluate its operand, so the
// program gains no link dependency on the symbol. The leading `::` names the global function, not
// the member being declared. For example, gtk_widget_show becomes a member of type void
// (*)(GtkWidget*). A name that the included headers do not declare fails to compile here. A header
// macro that takes arguments and has the same name does not expand, as no parenthesis follows the
// name.
#define KAVLEN_GTK_ALAN(ad) decltype(&::ad) ad = nullptr;

// The table through which the window code calls GTK and WebKitGTK. It is filled in two stages:
// gtkYukle binds the GTK side, and the webkit_ and jsc_ members are to be used only after
// webkitYukle has returned true. Calling a member that is still null crashes, so the order is
// gtkYukle, webkitYuklemeyeBasla, webkitYukle, then any web view call. Use the members by name and
// not by position, since their order is simply that of the list.
struct GtkIslevleri {
    // Each name in the list becomes one member, so a procedure is added by adding one X line and
    // its signature follows from the header. The semicolon belongs to the field macro, which is
    // why the list has no separators. Since the list takes the macro as a parameter, the same
    // names can be expanded in another form elsewhere, and the members cannot drift apart from the
    // names bound to them.
    KAVLEN_GTK_ISLEVLERI(KAVLEN_GTK_ALAN)
};
// Kept apart from the main table because this library may be missing while the window still works.
// A machine with WebKitGTK but no indicator library has a usable `GtkIslevleri` and gets null from
// gosterge(), so callers must test that pointer before touching a member. gtk() differs: it
// returns a reference and relies on gtkYukle having succeeded.
struct GostergeIslevleri {
    // Expanded with the same field macro, so these members also start as null and take their types
    // from the header: app_indicator_new becomes a pointer to a function that returns
    // AppIndicator*. The macro is undefined right after this struct, so another table built the
    // same way has to stand above that line.
    KAVLEN_GOSTERGE_ISLEVLERI(KAVLEN_GTK_ALAN)
};

#undef KAVLEN_GTK_ALAN

// The bound procedures, or null when WebKitGTK is not there (the reason in `neden`).
// Loaded once per process on the first call; main thread.
const GtkIslevleri* gtkYukle(std::string& neden);
// Starts WebKitGTK's load on a thread of its own, so that it runs while the start window is
// shown; `etiket` is the start view's text, `tepsi` whether a tray icon follows at once. Main
// thread, after gtkYukle; once.
void webkitYuklemeyeBasla(GtkWidget* etiket, bool tepsi);
// The webkit_ and jsc_ procedures of the table; false with the reason when WebKitGTK cannot load.
// Waits for the load webkitYuklemeyeBasla began. Main thread, after webkitYuklemeyeBasla.
bool webkitYukle(std::string& neden);
// The bound procedures after a successful gtkYukle; never null then.
const GtkIslevleri& gtk();
// The indicator procedures, or null when the library is missing; loaded on the first call
// (window thread).
const GostergeIslevleri* gosterge();

// Connects a signal handler; g_signal_connect is a macro over the bound procedure.
template <class F>
inline void baglan(void* nesne, const char* sinyal, F* f, void* veri) {
    // The cast to GCallback removes the handler's type, so the compiler cannot compare it with the
    // signal: the parameters must match what the signal sends, with `veri` last. For "destroy" on
    // a widget, that is f(widget, veri). No destroy function is passed, so GLib does not free
    // `veri`, and it must live as long as the signal can fire. Empty flags mean that the handler
    // runs before the default one. The connection id is dropped, so a handler that must be
    // disconnected by id needs a direct call. Valid only after a successful gtkYukle.
    gtk().g_signal_connect_data(nesne, sinyal, reinterpret_cast<GCallback>(f), veri, nullptr, GConnectFlags{});
}

}  // namespace kavlen
