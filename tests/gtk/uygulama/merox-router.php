<?php
// Router of the window tests' own application: "/" is the test page, "/yabanci" a page that
// stands for another site, "/rapor" takes the pages' findings into the test's report file.
declare(strict_types=1);

$yol = parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH);
$rapor = getenv('KAVLEN_TEST_RAPOR');
if ($yol === '/rapor') {
    $govde = file_get_contents('php://input');
    if (is_string($rapor) && $rapor !== '' && is_string($govde)) {
        file_put_contents($rapor, str_replace("\n", ' ', $govde) . "\n", FILE_APPEND | LOCK_EX);
    }
    header('Content-Type: text/plain');
    echo 'tamam';
    return;
}
$ayar = getenv('KAVLEN_TEST_AYAR');
header('Content-Type: text/html; charset=utf-8');
header('Cache-Control: no-store');
// Cross-origin isolation gives the page's clock its fine resolution (the timings of the bench).
header('Cross-Origin-Opener-Policy: same-origin');
header('Cross-Origin-Embedder-Policy: require-corp');
header('Cross-Origin-Resource-Policy: cross-origin');
$sayfa = $yol === '/yabanci' ? 'yabanci.html' : ($yol === '/fis' ? 'fis.html' : 'sayfa.html');
$metin = file_get_contents(__DIR__ . '/' . $sayfa);
echo str_replace('/*AYAR*/', is_string($ayar) && $ayar !== '' ? $ayar : '{}', $metin);
