<?php
// Test router: tells who answered and with which environment; "/olum" ends the server.
$yol = parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH);
if ($yol === '/olum') {
    posix_kill(getmypid(), SIGKILL);
}
// A file of the folder, served by PHP itself.
if ($yol === '/statik.txt') {
    return false;
}
// What the application sees of its own script, and a change of data.
if ($yol === '/betik') {
    header('Content-Type: text/plain; charset=utf-8');
    header('X-Deneme: 1');
    echo $_SERVER['SCRIPT_FILENAME'], "\n", $_SERVER['REQUEST_METHOD'], "\n", file_get_contents('php://input');
    return;
}
$ortam = [];
foreach (['MEROX_CONFIG', 'MEROX_DEPO', 'MEROX_URUN', 'MEROX_DONANIM', 'MEROX_MASAUSTU_SURUM', 'MEROX_SERVIS'] as $ad) {
    $d = getenv($ad);
    $ortam[$ad] = $d === false ? null : $d;
}
header('Content-Type: application/json');
echo json_encode(['kok' => 'kavlen-test', 'pid' => getmypid(), 'ortam' => $ortam], JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES);
