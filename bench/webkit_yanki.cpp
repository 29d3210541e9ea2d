// The peer of the window benchmark: the least a WebKitGTK host can do for a page message. The
// page's __kavlen.cagir posts to a script message handler in the page's own world, and the
// handler answers at once on the main thread with evaluate_javascript; no dispatcher, no task.
//   webkit_yanki ADRES
// Ends when the page has reported its timings ("hazir").
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

WebKitWebView* gorunum;

constexpr const char* kopruYerine =
    "(function(){var s=0,b=new Map();"
    "window.__kavlen={masaustu:true,cagir:function(){return new Promise(function(c){var n=++s;b.set(n,c);"
    "window.webkit.messageHandlers.yanki.postMessage(String(n));});}};"
    "window.__yankiAl=function(n){var c=b.get(n);if(c){b.delete(n);c(null);}};})();";

void ileti(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer) {
    char* n = jsc_value_to_string(webkit_javascript_result_get_js_value(r));
    std::string betik = std::string("window.__yankiAl(") + n + ")";
    g_free(n);
    webkit_web_view_evaluate_javascript(gorunum, betik.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The page's own report of being done reaches its server; the title tells us here.
void baslik(GObject*, GParamSpec*, gpointer) {
    const char* t = webkit_web_view_get_title(gorunum);
    if (t && std::strstr(t, "bitti")) gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !gtk_init_check(&argc, &argv)) return 2;
    WebKitUserContentManager* y = webkit_user_content_manager_new();
    g_signal_connect(y, "script-message-received::yanki", G_CALLBACK(ileti), nullptr);
    webkit_user_content_manager_register_script_message_handler(y, "yanki");
    WebKitUserScript* s = webkit_user_script_new(kopruYerine, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(y, s);
    gorunum = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(y));
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(w), 1366, 820);
    gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(gorunum));
    g_signal_connect(gorunum, "notify::title", G_CALLBACK(baslik), nullptr);
    gtk_widget_show_all(w);
    webkit_web_view_load_uri(gorunum, argv[1]);
    gtk_main();
    return 0;
}
