// The peer of the start benchmark: the least a WebKitGTK viewer does to show a page. It makes
// its web view first, then shows its window and loads the address; nothing else.
//   webkit_gosterici ADRES
// Runs until it is ended.
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
    if (argc != 2 || !gtk_init_check(&argc, &argv)) return 2;
    GtkWidget* gorunum = webkit_web_view_new();
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(w), 1366, 820);
    gtk_container_add(GTK_CONTAINER(w), gorunum);
    g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(w);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(gorunum), argv[1]);
    gtk_main();
    return 0;
}
