<?php
// Test router: tells who answered and with which environment; "/olum" ends the server.
$yol = parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH);
if ($yol === '/olum') {
    posix_kill(getmypid(), SIGKILL);
}
$ortam = [];
foreach (['MEROX_CONFIG', 'MEROX_DEPO', 'MEROX_URUN', 'MEROX_DONANIM', 'MEROX_MASAUSTU_SURUM', 'MEROX_SERVIS'] as $ad) {
    $d = getenv($ad);
    $ortam[$ad] = $d === false ? null : $d;
}
header('Content-Type: application/json');
echo json_encode(['kok' => 'kavlen-test', 'pid' => getmypid(), 'ortam' => $ortam], JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES);
