<?php
// Router of the local application server, written by the host beside its data. It refuses a
// request that names another site before any of the application runs, then hands the
// request to the application's own router: its return value (false: serve the file as it
// is) passes through unchanged.
//
// The port is fixed and known, so a web page elsewhere could point its own name at
// 127.0.0.1 and reach the application through the browser; such a request carries the
// page's name as Host, and its Origin on a POST.
(static function (): void {
    $port = (string)($_SERVER['SERVER_PORT'] ?? '');
    // Host names are ASCII; no folding beyond A-Z.
    $kucuk = static fn(string $s): string => strtr($s, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz');
    $bizim = static function (string $host) use ($port, $kucuk): bool {
        $host = $kucuk($host);
        foreach (['127.0.0.1', 'localhost'] as $ad) {
            if ($host === $ad || $host === $ad . ':' . $port) {
                return true;
            }
        }
        return false;
    };
    $uygun = true;
    // A request without Host comes from no browser.
    if (isset($_SERVER['HTTP_HOST']) && !$bizim((string)$_SERVER['HTTP_HOST'])) {
        $uygun = false;
    }
    $yontem = strtoupper((string)($_SERVER['REQUEST_METHOD'] ?? 'GET'));
    // Anything but a plain read, a preflight included, must come from our own page: the
    // origin exactly, scheme, host and port (a browser leaves the port out only for port 80).
    if ($uygun && !in_array($yontem, ['GET', 'HEAD'], true)) {
        if (isset($_SERVER['HTTP_ORIGIN'])) {
            $origin = $kucuk((string)$_SERVER['HTTP_ORIGIN']);
            if ($origin !== 'http://127.0.0.1:' . $port && $origin !== 'http://localhost:' . $port) {
                $uygun = false;
            }
        }
        if ($kucuk((string)($_SERVER['HTTP_SEC_FETCH_SITE'] ?? '')) === 'cross-site') {
            $uygun = false;
        }
    }
    if (!$uygun) {
        http_response_code(403);
        header('Content-Type: text/plain; charset=utf-8');
        header('Cache-Control: no-store');
        echo "Yetkisiz istek.\n";
        exit;
    }
    // The host's watchdog asks here whether the server still answers, without running any of
    // the application.
    if (explode('?', (string)($_SERVER['REQUEST_URI'] ?? ''), 2)[0] === '/.kavlen/canli') {
        header('Content-Type: text/plain; charset=utf-8');
        header('Cache-Control: no-store');
        echo "canli\n";
        exit;
    }
})();

// The application sees the script name it would have seen as the router itself.
$_SERVER['SCRIPT_FILENAME'] = (string)getenv('KAVLEN_UYGULAMA_YONLENDIRICISI');
return require $_SERVER['SCRIPT_FILENAME'];
