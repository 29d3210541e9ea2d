<?php
// Test command script: each command shapes its output and exit code differently.
$komut = $argv[1] ?? '';
$girdi = stream_get_contents(STDIN);
$tamam = json_encode(['ok' => true, 'mesaj' => 'tamam'], JSON_UNESCAPED_UNICODE);
switch ($komut) {
    case 'yanki':
        $ortam = [];
        foreach (['MEROX_CONFIG', 'MEROX_DEPO', 'MEROX_URUN', 'MEROX_DONANIM', 'MEROX_MASAUSTU_SURUM', 'MEROX_SERVIS'] as $ad) {
            $d = getenv($ad);
            $ortam[$ad] = $d === false ? null : $d;
        }
        $satir = @file_get_contents('/proc/self/cmdline');
        echo json_encode([
            'ok' => true,
            'mesaj' => 'tamam',
            'argv' => $argv,
            'girdi' => $girdi,
            'komut_satiri' => $satir === false ? '' : str_replace("\0", ' ', $satir),
            'klasor' => getcwd(),
            'ortam' => $ortam,
            'ini' => [ini_get('display_errors'), ini_get('log_errors'), ini_get('error_log')],
        ], JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES), "\n";
        break;
    case 'bos-satir':
        echo $tamam, "\n\n  \n";
        break;
    case 'gunluklu':
        echo "günlük satırı\n{\"yarım\": \n", $tamam, "\n";
        break;
    case 'cik1':
        echo json_encode(['ok' => false, 'mesaj' => 'kendi mesajı'], JSON_UNESCAPED_UNICODE), "\n";
        exit(1);
    case 'jsonsuz':
        echo "bir şey oldu\n";
        break;
    case 'jsonsuz-hata':
        echo "Fatal error\n";
        exit(3);
    case 'dizi':
        echo "[1, 2]\n";
        break;
    case 'uyu':
        sleep(60);
        break;
}
