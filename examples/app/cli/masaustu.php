<?php
// Command script of the desktop host: php cli/masaustu.php <command>, a JSON object on standard input.
// The last line of output is always one JSON object with "ok" and "mesaj"; the exit code is 1 on failure.
declare(strict_types=1);

require __DIR__ . '/../ic/ortak.php';

const EN_AZ_PAROLA = 8;
// Longest integrity report passed back to the host.
const DENETIM_SATIRI = 20;

final class KomutHatasi extends RuntimeException
{
}

$yanitVerildi = false;

function yanit(array $y): void
{
    global $yanitVerildi;
    $yanitVerildi = true;
    $y['ok'] = (bool)($y['ok'] ?? false);
    $y['mesaj'] = (string)($y['mesaj'] ?? '');
    // A new line first, so the object stands on its own line whatever was printed before.
    echo "\n", json_encode($y, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE), "\n";
}

function metinAlani(array $girdi, string $ad): string
{
    $d = $girdi[$ad] ?? '';
    return is_string($d) ? trim($d) : '';
}

function karakterSayisi(string $s): int
{
    $n = preg_match_all('/./su', $s);
    return $n === false ? -1 : $n;  // not UTF-8
}

// Holds an exclusive lock on a file beside the database for the life of the object.
final class Kilit
{
    /** @var resource */
    private $dosya;

    public function __construct(string $yol)
    {
        $f = @fopen($yol, 'c');
        if ($f === false || !flock($f, LOCK_EX)) {
            throw new KomutHatasi('Kurulum kilidi alınamadı.');
        }
        @chmod($yol, 0600);
        $this->dosya = $f;
    }

    public function __destruct()
    {
        flock($this->dosya, LOCK_UN);
        fclose($this->dosya);
    }
}

// Writes $icerik to $hedef through a temporary file in the same folder, so a reader never sees half of it.
function atomikYaz(string $hedef, string $icerik): void
{
    $gecici = $hedef . '.' . bin2hex(random_bytes(6)) . '.yeni';
    $f = @fopen($gecici, 'x');
    if ($f === false) {
        throw new KomutHatasi('Dosya yazılamadı: ' . $hedef);
    }
    @chmod($gecici, 0600);
    $tamam = fwrite($f, $icerik) === strlen($icerik) && fflush($f);
    $tamam = fclose($f) && $tamam;
    if (!$tamam || !@rename($gecici, $hedef)) {
        @unlink($gecici);
        throw new KomutHatasi('Dosya yazılamadı: ' . $hedef);
    }
}

function gerekliOrtam(): array
{
    $config = configYolu();
    $depo = depoYolu();
    if ($config === null || $depo === null) {
        throw new KomutHatasi('MEROX_CONFIG ve MEROX_DEPO ortam değişkenleri gerekli.');
    }
    return [$config, $depo];
}

function semaKur(PDO $vt): void
{
    $vt->exec('CREATE TABLE IF NOT EXISTS firma (
        id INTEGER PRIMARY KEY,
        ad TEXT NOT NULL,
        telefon TEXT NOT NULL DEFAULT \'\',
        urun TEXT NOT NULL,
        olusturma TEXT NOT NULL)');
    $vt->exec('CREATE TABLE IF NOT EXISTS kullanici (
        id INTEGER PRIMARY KEY,
        firma_id INTEGER NOT NULL REFERENCES firma(id),
        ad TEXT NOT NULL,
        eposta TEXT NOT NULL UNIQUE,
        parola_ozet TEXT NOT NULL,
        rol TEXT NOT NULL,
        olusturma TEXT NOT NULL)');
}

function kur(array $girdi): array
{
    [$config, $depo] = gerekliOrtam();
    $alan = [];
    foreach (['kip', 'urun', 'firma', 'ad', 'eposta', 'parola', 'telefon'] as $ad) {
        $alan[$ad] = metinAlani($girdi, $ad);
    }
    if ($alan['kip'] !== 'masaustu') {
        return ['ok' => false, 'mesaj' => 'Kurulum kipi "masaustu" olmalı.'];
    }
    if ($alan['urun'] === '') {
        return ['ok' => false, 'mesaj' => 'Ürün kodu gerekli.'];
    }
    if ($alan['firma'] === '' || $alan['ad'] === '' || strpos($alan['eposta'], '@') === false
        || karakterSayisi($alan['parola']) < EN_AZ_PAROLA) {
        return ['ok' => false, 'mesaj' => 'Firma, yönetici adı, geçerli e-posta ve en az 8 karakterli parola gerekli.'];
    }
    if (!is_dir($depo) && !@mkdir($depo, 0700, true)) {
        throw new KomutHatasi('Depo klasörü oluşturulamadı: ' . $depo);
    }
    $kilit = new Kilit(yolBirlestir($depo, 'kurulum.kilit'));
    if (is_file($config)) {
        return ['ok' => false, 'mesaj' => 'Kurulum zaten yapılmış.'];
    }
    $vtYolu = vtYolu();
    $vt = vtAc($vtYolu, true);
    @chmod($vtYolu, 0600);
    semaKur($vt);
    $vt->beginTransaction();
    try {
        if ((int)$vt->query('SELECT COUNT(*) FROM firma')->fetchColumn() > 0) {
            // Data without config.php: keep it rather than install over it.
            $vt->rollBack();
            return ['ok' => false, 'mesaj' => 'Veritabanında zaten bir firma kayıtlı; mevcut veri korunuyor.'];
        }
        $simdi = date('c');
        $s = $vt->prepare('INSERT INTO firma (ad, telefon, urun, olusturma) VALUES (?, ?, ?, ?)');
        $s->execute([$alan['firma'], $alan['telefon'], $alan['urun'], $simdi]);
        $firmaId = (int)$vt->lastInsertId();
        $s = $vt->prepare('INSERT INTO kullanici (firma_id, ad, eposta, parola_ozet, rol, olusturma)
            VALUES (?, ?, ?, ?, ?, ?)');
        $s->execute([$firmaId, $alan['ad'], $alan['eposta'], password_hash($alan['parola'], PASSWORD_DEFAULT),
            'yonetici', $simdi]);
        // config.php before the commit: a failed write leaves no half installation behind.
        $ayar = [
            'urun' => $alan['urun'],
            'kip' => $alan['kip'],
            'veritabani' => $vtYolu,
            'kurulum' => $simdi,
        ];
        atomikYaz($config, "<?php\n// Written by the installation; the desktop host tests only that it exists.\nreturn "
            . var_export($ayar, true) . ";\n");
        try {
            $vt->commit();
        } catch (Throwable $e) {
            @unlink($config);
            throw $e;
        }
    } catch (Throwable $e) {
        if ($vt->inTransaction()) {
            $vt->rollBack();
        }
        throw $e;
    }
    unset($kilit);
    uygulamaGunlugu('kurulum yapıldı: ' . $alan['firma']);
    return ['ok' => true, 'mesaj' => 'Kurulum tamamlandı.', 'firma' => $alan['firma']];
}

function aynaYol(string $a, string $b): bool
{
    return PHP_OS_FAMILY === 'Windows' ? strcasecmp($a, $b) === 0 : $a === $b;
}

function yedek(array $girdi): array
{
    [, $depo] = gerekliOrtam();
    $hedef = metinAlani($girdi, 'hedef');
    if ($hedef === '') {
        return ['ok' => false, 'mesaj' => 'Yedek dosyasının yolu gerekli.'];
    }
    // Only a plain file name directly in the data folder's yedekler.
    $yedekler = realpath(yolBirlestir(dirname($depo), 'yedekler'));
    $klasor = realpath(dirname($hedef));
    $ad = basename($hedef);
    if ($yedekler === false || $klasor === false || !aynaYol($klasor, $yedekler)
        || $ad === '' || $ad === '.' || $ad === '..' || strpbrk($ad, "/\\\0") !== false) {
        return ['ok' => false, 'mesaj' => 'Yedek yalnızca veri klasöründeki yedekler klasörüne yazılır.'];
    }
    $vtYolu = vtYolu();
    if (!is_file($vtYolu)) {
        return ['ok' => false, 'mesaj' => 'Veritabanı bulunamadı.'];
    }
    $son = yolBirlestir($yedekler, $ad);
    $gecici = $son . '.yeni';
    @unlink($gecici);
    $vt = vtAc($vtYolu);
    try {
        // One read transaction: the copy is consistent even while the web server writes.
        $vt->prepare('VACUUM INTO ?')->execute([$gecici]);
    } catch (Throwable $e) {
        @unlink($gecici);
        throw $e;
    }
    $vt = null;
    @chmod($gecici, 0600);
    if (!@rename($gecici, $son)) {
        @unlink($gecici);
        return ['ok' => false, 'mesaj' => 'Yedek dosyası yerine konamadı: ' . $son];
    }
    uygulamaGunlugu('yedek alındı: ' . $son);
    return ['ok' => true, 'mesaj' => 'Yedek alındı.', 'dosya' => $son];
}

function vtDenetle(): array
{
    gerekliOrtam();
    $vtYolu = vtYolu();
    if (!is_file($vtYolu)) {
        return ['ok' => false, 'mesaj' => 'Veritabanı bulunamadı.'];
    }
    try {
        $vt = vtAc($vtYolu);
        $satirlar = $vt->query('PRAGMA integrity_check(' . DENETIM_SATIRI . ')')->fetchAll(PDO::FETCH_COLUMN);
    } catch (PDOException $e) {
        return ['ok' => false, 'mesaj' => 'Veritabanı okunamadı: ' . $e->getMessage()];
    }
    if ($satirlar === ['ok']) {
        return ['ok' => true, 'mesaj' => 'Veritabanı sağlam.'];
    }
    return ['ok' => false, 'mesaj' => 'Veritabanında sorun bulundu: ' . implode('; ', array_map('strval', $satirlar))];
}

function calistir(array $argv): int
{
    $komut = $argv[1] ?? '';
    $ham = stream_get_contents(STDIN);
    $girdi = json_decode(trim((string)$ham) === '' ? '{}' : (string)$ham, true);
    if (!is_array($girdi) || ($girdi !== [] && array_is_list($girdi))) {
        yanit(['ok' => false, 'mesaj' => 'Girdi bir JSON nesnesi olmalı.']);
        return 1;
    }
    switch ($komut) {
        case 'kur':
            $y = kur($girdi);
            break;
        case 'yedek':
            $y = yedek($girdi);
            break;
        case 'vt-denetle':
            $y = vtDenetle();
            break;
        default:
            $y = ['ok' => false, 'mesaj' => 'Bilinmeyen komut: ' . $komut];
    }
    yanit($y);
    return empty($y['ok']) ? 1 : 0;
}

set_error_handler(static function (int $no, string $metin, string $dosya, int $satir): bool {
    if (!(error_reporting() & $no)) {
        return false;  // silenced with @
    }
    throw new ErrorException($metin, 0, $no, $dosya, $satir);
});
// A fatal error cannot be caught; still end with the reply the host reads.
register_shutdown_function(static function (): void {
    global $yanitVerildi;
    if (!$yanitVerildi) {
        $h = error_get_last();
        yanit(['ok' => false, 'mesaj' => 'İşlem başarısız: ' . ($h['message'] ?? 'beklenmeyen son')]);
    }
});

try {
    $kod = calistir($argv);
} catch (KomutHatasi $e) {
    yanit(['ok' => false, 'mesaj' => $e->getMessage()]);
    $kod = 1;
} catch (PDOException $e) {
    yanit(['ok' => false, 'mesaj' => 'Veritabanı hatası: ' . $e->getMessage()]);
    $kod = 1;
} catch (Throwable $e) {
    yanit(['ok' => false, 'mesaj' => 'İşlem başarısız: ' . $e->getMessage()]);
    $kod = 1;
}
exit($kod);
